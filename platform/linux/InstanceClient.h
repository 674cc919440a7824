#pragma once
// The client end of the instance channel (see InstanceSocket.h): `vokrm --send 0xF2` hands key codes to
// the instance that runs. Blocking calls that need no event loop.

#include <cstdint>
#include <string>
#include <vector>

// Sends codes to the instance listening at socketPath and waits up to nTimeoutMs for its answer. 0 when
// it took them; 1 with a message otherwise: no instance listens, it refused them, or it did not answer in
// time (then the codes went out and may still be taken, and the message says so).
int SendKeys(const std::string& socketPath, const std::vector<std::uint8_t>& codes, std::string& error,
             int nTimeoutMs = 5000);

// The same to the instance holding the lock of that name, in this user's runtime directory.
int SendKeysToInstance(const char* pszMutexName, const std::vector<std::uint8_t>& codes, std::string& error);
