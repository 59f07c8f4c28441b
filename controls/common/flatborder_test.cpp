#include "controls/common/flatborder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace controls::common {
namespace {

// Layouts store a control's border sides and kinds by these names, and the
// numbers are the stored ones: neither may move.
TEST(FlatBorder, SidesAndKindsKeepTheirStreamNames) {
    const runtime::TTypeInfo& kinds = runtime::TypeInfoOf<TGtFlatBorderType>();
    EXPECT_EQ(kinds.Name(), "TGtFlatBorderType");
    EXPECT_EQ(kinds.EnumNames(),
              (std::vector<std::string>{"fbtFlat", "fbtSunken", "fbtSunkenInner", "fbtSunkenOuter",
                                        "fbtRaised", "fbtRaisedInner", "fbtRaisedOuter", "fbtBump",
                                        "fbtBigBump", "fbtEtched", "fbtFramed", "fbtLine",
                                        "fbtLineBorder", "fbtNone", "fbtColorLineBorder"}));
    const runtime::TTypeInfo& sides = runtime::TypeInfoOf<TGtBorderSides>();
    EXPECT_EQ(sides.Name(), "TGtBorderSides");
    ASSERT_NE(sides.ElementType(), nullptr);
    EXPECT_EQ(sides.ElementType()->EnumNames(),
              (std::vector<std::string>{"ebsLeft", "ebsRight", "ebsTop", "ebsBottom"}));
    EXPECT_EQ(kAllBorderSides.Mask(), 15u);
}

}  // namespace
}  // namespace controls::common
