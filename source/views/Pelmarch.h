#pragma once

namespace corvantis
{

// The maker's word-mark for the editor header.
namespace Pelmarch
{
    // A 570 x 106 SVG document: eight even-odd letter paths in ink and the
    // full stop, a circle at (554, 89), in the accent red.
    extern const char* const logo;
}

} // namespace corvantis
