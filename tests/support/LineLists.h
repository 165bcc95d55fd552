#pragma once

#include "core/lines/TStringList.h"

#include <string>
#include <vector>

// A line list holding `lines` in their order.
TStringList listOf(const std::vector<std::string> &lines);

// The lines of `list` in their order.
std::vector<std::string> linesOf(const TStringList &list);
