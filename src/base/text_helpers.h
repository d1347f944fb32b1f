// Byte-string helpers of the flow texts (code, messages) and the progress record's stage name.
// Texts are carried whole: no work buffer limits their length.
#pragma once
#include <string>

// Cuts the string at its first zero byte (if any) and returns its length.
int StrFixLength(std::string& s);

// The substring from nStart with nCount bytes. A count of -1, or one running past the end, takes
// the rest (a count of -1 also after a negative start); another negative start shortens the count
// by its amount and starts at 0; a start at or beyond the length, a count of 0 or one shortened to
// nothing gives "".
std::string StrMid(const std::string& s, int nStart, int nCount);
