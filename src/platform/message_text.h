// Text from outside the program (file names, arguments, the routine's own text) made safe to
// print in a message: it cannot move the cursor, retitle the window, break the line or turn the
// text around, and each escape reads back as one text only.
#pragma once
#include <string>

// `bytes` with every UTF-8 character kept as it is, but: a control character (U+0000 to U+001F,
// U+007F, U+0080 to U+009F) as the backslash escape of the routine language (\n \r \t \e) or as
// \nnn, the octal of each of its bytes; a format character (Unicode's category Cf: U+00AD,
// U+200B to U+200F, U+202A to U+202E, U+2066 to U+2069, U+FEFF ...) and the line and paragraph
// separators U+2028 and U+2029 as the \nnn of each of their bytes; each byte that belongs to no
// UTF-8 character as \nnn; and the backslash itself as \\.
//   printableText("a\x1b]0;x\x07.lsp") == "a\\e]0;x\\007.lsp";  printableText("\xFF") == "\\377"
//   printableText("b\\e.lsp") == "b\\\\e.lsp";  printableText("\u202Eexe") == "\\342\\200\\256exe"
std::string printableText(const std::string& bytes);
