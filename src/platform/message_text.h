// Text from outside the program (file names, arguments, the routine's own text) made safe to
// print in a message: it cannot move the cursor, retitle the window or break the line.
#pragma once
#include <string>

// `bytes` with every UTF-8 character that is not a control kept as it is; a control character
// (U+0000 to U+001F, U+007F, U+0080 to U+009F) as the backslash escape of the routine language
// (\n \r \t \e) or as \nnn, the octal of each of its bytes, and each byte that belongs to no
// UTF-8 character as \nnn.
//   printableText("a\x1b]0;x\x07.lsp") == "a\\e]0;x\\007.lsp";  printableText("\xFF") == "\\377"
std::string printableText(const std::string& bytes);
