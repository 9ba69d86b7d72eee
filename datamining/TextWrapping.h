// Room labels broken into lines with the multi-line text paragraph code "\P".
#pragma once

#include "kit/kernel/OdString.h"

// Breaks a text longer than limit characters at blanks (dropped) or after slashes, each line
// reaching up to limit + 1 characters past the previous break; blanks around a break are
// removed. A word longer than the reach is never broken. True when the text was longer than
// the limit (whether or not a break was placed); false, with the text unchanged, otherwise or
// when the limit is 0 or less.
bool LimitStringLength(OdString& text, int limit);
