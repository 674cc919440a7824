#include "overlay/effects/SnapshotSave.h"

#include "snapshots/SlotFiles.h"
#include "system/LangIndex.h"

void CSnapshotSave::ActOnSlot() {
    char szPath[kPathChars];
    CurrentSlotPath(szPath, sizeof szPath);
    // Nothing tells the presenter about a failed write; the old picture then stays whole.
    WriteSlotFile(m_ctx.platform.files, BackdropPixels(), szPath);
    ShowBackdrop();
}

int CSnapshotSave::PromptId(const LangChoices& choices) const { return choices.nCoverPromptId; }
