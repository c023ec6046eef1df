// Sizes and text forms of the property classes.
#include "cast/cast_property.h"

#include "platform/text.h"

#include <string_view>

namespace Druvo {

// The UTF-8 length is cast to 32 bits, and the +1 for the zero byte wraps instead of failing; for
// example, "abc" gives 3 + 1 = 4.
std::int32_t CastStringProperty::DataSize() const {
    return Ostrel::Numerics::WrapAdd(static_cast<std::int32_t>(Platform::Text::Utf8Length(Value)), 1);
}

// Gives the same count in 64 bits without truncation, so that sums built from it can notice a size
// that the 32-bit field cannot hold.
std::int64_t CastStringProperty::DataSize64() const {
    return static_cast<std::int64_t>(Platform::Text::Utf8Length(Value)) + 1;
}

// The switch covers all ten identifiers; a value outside the enum leaves element empty and gives
// "Druvo.CastArrayProperty<>".
std::u16string ArrayPropertyText(CastPropertyIdentifier identifier) {
    std::u16string_view element;
    switch (identifier) {
        case CastPropertyIdentifier::Byte: element = u"Byte"; break;
        case CastPropertyIdentifier::Short: element = u"Short"; break;
        case CastPropertyIdentifier::Integer32: element = u"Integer32"; break;
        case CastPropertyIdentifier::Integer64: element = u"Integer64"; break;
        case CastPropertyIdentifier::Float: element = u"Float"; break;
        case CastPropertyIdentifier::Double: element = u"Double"; break;
        case CastPropertyIdentifier::Vector2: element = u"Vector2"; break;
        case CastPropertyIdentifier::Vector3: element = u"Vector3"; break;
        case CastPropertyIdentifier::Vector4: element = u"Vector4"; break;
        case CastPropertyIdentifier::String: element = u"String"; break;
    }
    std::u16string text = u"Druvo.CastArrayProperty<";
    text += element;
    text += u'>';
    return text;
}

}  // namespace Druvo
