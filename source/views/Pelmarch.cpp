#include "views/Pelmarch.h"

namespace corvantis
{

// Geometric lower-case letters: x-height 42 ... 100, ascenders from 4, strokes
// 16 wide; the bowl of the "p" sits higher so its stem can descend inside 106.
const char* const Pelmarch::logo =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 570 106\" width=\"570\" height=\"106\" color=\"#24231f\" fill=\"#24231f\">"
    "<path fill-rule=\"evenodd\" d=\"M4 42H35A25 25 0 0 1 35 92H20V106H4ZM20 56H35A11 11 0 0 1 35 78H20Z\"/>"
    "<path fill-rule=\"evenodd\" d=\"M129.57 76A29 29 0 1 0 121.51 91.51L110.19 80.19A13 13 0 0 1 89 76ZM89 66A13 13 0 0 1 113 66Z\"/>"
    "<path fill-rule=\"evenodd\" d=\"M142 4H158V100H142Z\"/>"
    "<path fill-rule=\"evenodd\" d=\"M170 100V68A26 26 0 0 1 214 49.24A26 26 0 0 1 258 68V100H242V68A10 10 0 0 0 222 68V100H206V68A10 10 0 0 0 186 68V100Z\"/>"
    "<path fill-rule=\"evenodd\" d=\"M328 42V100H299A29 29 0 0 1 299 42ZM312 58V84H299A13 13 0 0 1 299 58Z\"/>"
    "<path fill-rule=\"evenodd\" d=\"M340 100V42H380A8 8 0 0 1 380 58H356V100Z\"/>"
    "<path fill-rule=\"evenodd\" d=\"M449.22 52.36A29 29 0 1 0 449.22 89.64L436.96 79.36A13 13 0 1 1 436.96 62.64Z\"/>"
    "<path fill-rule=\"evenodd\" d=\"M468 100V4H484V44.7A28 28 0 0 1 524 70V100H508V70A12 12 0 0 0 484 70V100Z\"/>"
    "<circle cx=\"554\" cy=\"89\" r=\"11.3\" fill=\"#b65231\"/>"
    "</svg>";

} // namespace corvantis
