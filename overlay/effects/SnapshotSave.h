#pragma once
// Effect 5: the up key walks the picture slots, showing what each holds now; the down key writes the
// frozen screen, with everything drawn or loaded on it, into the slot shown, and the preview goes.

#include "overlay/effects/SnapshotEffect.h"

class CSnapshotSave : public CSnapshotEffect {
public:
    explicit CSnapshotSave(const EffectContext& ctx) : CSnapshotEffect(ctx) {}

protected:
    void ActOnSlot() override;
    int PromptId(const LangChoices& choices) const override;
};
