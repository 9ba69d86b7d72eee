// The self test: builds a one-text drawing and saves it as "testfile.dwg" in the working folder.
#pragma once

// 0 when the drawing was saved; otherwise the failure is reported and the result is negative.
int RunSelfTest();
