#pragma once
// Effect 6: the up key walks the picture slots, showing what each holds now; the down key puts the
// slot's picture into the frozen screen, unscaled from the top-left corner, so every later effect of
// this overlay works on it.

#include "overlay/effects/SnapshotEffect.h"

class CSnapshotLoad : public CSnapshotEffect {
public:
    explicit CSnapshotLoad(const EffectContext& ctx) : CSnapshotEffect(ctx) {}

protected:
    void ActOnSlot() override;
    int PromptId(const LangChoices& choices) const override;
};
