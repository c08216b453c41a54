#pragma once

namespace lumadeck {

// Screen-reader roles of the shelf: the grid reads as a list, each cell as
// a selectable list item. Installing more than once does nothing.
void installShelfAccessibility();

} // namespace lumadeck
