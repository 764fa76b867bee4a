#pragma once

// A compact text form of the block model, so parse tests can state whole results in one line:
//   P[..] paragraph, H2[..] heading, UL[..]/OL3[..] list with items I[..], I?[..] unchecked and
//   Ix[..] checked task items, Code(lang)"..", Q[..] quote, HR, Table{header|row|row} with cells
//   separated by ";", Details(open)<summary>[..], Div[..] centred; inlines T"..", Link(url)[..],
//   Img(src,alt), `code`, SB, BR, S[..] strong, E[..] emphasis, X[..] strikethrough.

#include "markdown/core/model.h"

#include <string>

namespace nubex::markdown::test {

std::string dump(const Inlines& inlines);
std::string dump(const Blocks& blocks);

} // namespace nubex::markdown::test
