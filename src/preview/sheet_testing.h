// Test seam of the sheet layout: the width a caption is given. For tests only.
#pragma once
#include <string>

namespace preview {

// How wide a caption of `text` is taken to be at `height` (for the layout; fonts vary).
double captionWidth(const std::string& text, double height);

}  // namespace preview
