#pragma once
// The whole desktop's picture through the Screenshot portal, without asking the user
// (interactive=false), waited for with a deadline on the window thread. The portal answers with the URI
// of a PNG it wrote; the picture comes back in the program's pixels (QImage::Format_RGB32).

#include <time.h>

#include <QImage>
#include <optional>
#include <string>

class CPortalBus;

// Enough for the portal to write and for us to read back the PNG of a desk of 4K monitors (a good part of
// a second each way on a loaded machine); the overlay waits for no longer than this.
inline constexpr int kScreenshotTimeoutMs = 5000;

enum class ScreenshotOutcome {
    Taken,     // image holds the picture
    Refused,   // the portal said no (the user cancelled, or the portal ended the request: not allowed)
    Failed,    // no portal, no such method, or an answer that does not lead to a readable picture
    NoAnswer,  // the deadline passed; the request was closed
};

struct ScreenshotResult {
    ScreenshotOutcome outcome = ScreenshotOutcome::Failed;
    QImage image;
    std::string why;  // for every outcome but Taken
};

class CPortalScreenshot {
public:
    explicit CPortalScreenshot(CPortalBus& bus);

    ScreenshotResult Take(int nTimeoutMs = kScreenshotTimeoutMs);

private:
    CPortalBus& m_bus;
};

// The local path a file:// URI names (host empty or "localhost"), percent-decoded; nothing (and why)
// for any other URI, a bad escape, an escaped NUL, or a query or fragment.
std::optional<std::string> FilePathOfUri(const std::string& uri, std::string& why);

// Removes the portal's file at path when it was made for this call; whether it was removed. See the rule
// in the source.
bool RemoveScreenshotFile(const std::string& path, const timespec& callStart);
