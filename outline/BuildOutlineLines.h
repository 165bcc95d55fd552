#pragma once

class TStringList;

// Rewrites lines 1 and up of `lines` into outline lines, in place: each loses its leading and
// trailing blanks (space and tab only); a line left empty is removed; a trimmed text that
// begins with "[" and ends with "]" gets one tab in front (a section), any other two tabs (an
// entry). Line 0, the file item's text, is never read or changed, and the surviving lines keep
// their order. Linear in the size of the list, for any number and length of lines. Raises
// nothing of its own; EOutOfMemory may leave the list partly converted.
void BuildOutlineLines(TStringList &lines);
