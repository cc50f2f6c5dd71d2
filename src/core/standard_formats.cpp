// The start-up registration of the text formats: the one place that knows
// every format class, so that the format base knows none of them.
#include "norvane/core/format_hex.h"
#include "norvane/core/format_mime64.h"
#include "norvane/core/format_uu.h"
#include "norvane/core/string_format.h"

namespace norvane {

void RegisterStandardStringFormats() {
    RegisterStringFormats({TStringFormat::Class(), TStringFormat_HEX::Class(), TStringFormat_HEXL::Class(),
                           TStringFormat_MIME64::Class(), TStringFormat_UU::Class(), TStringFormat_XX::Class()});
}

}  // namespace norvane
