#pragma once
// How wide a text counts against a typing limit.

#include <QStringView>

// The width a text takes against a typing limit: two for each East Asian wide or fullwidth character,
// one for any other, as the double-byte code pages count them.
int TypedWidth(QStringView text);
