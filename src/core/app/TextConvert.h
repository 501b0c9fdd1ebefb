#pragma once

#include <QString>

// Decimal text to integer the way settings texts are read: leading blanks, an optional sign,
// then digits up to the first other character; text without a number gives 0.
int DecimalTextToInt(const QString& text);
