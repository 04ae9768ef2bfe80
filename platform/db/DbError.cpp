/*
 * Gives _com_error its system text and builds the layer's own errors. A lost connection carries
 * SQLSTATE 08003 as its source. A refusal made before any driver is asked carries a private state,
 * and IsRefusedBeforeOpening recognises it by comparing the source with that state.
 */
#include "platform/db/DbError.h"

namespace {

struct KnownCode {
    HRESULT code;
    const char* text;
};

// The system texts of the codes this layer raises.
constexpr KnownCode kKnownCodes[] = {
    {E_FAIL, "Unspecified error"},
    {E_POINTER, "Invalid pointer"},
    {E_INVALIDARG, "The parameter is incorrect."},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {DISP_E_TYPEMISMATCH, "Type mismatch."},
};

} // namespace

// Known codes come first. A code in the dispatch range gives its offset: 0x80040205 gives
// "IDispatch error #5". Any other code is printed in hex.
CString _com_error::ErrorMessage() const {
    for (const auto& known : kKnownCodes)
        if (known.code == m_code)
            return known.text;
    // The detour through uint32 keeps a negative HRESULT from being sign-extended where unsigned
    // long is 64 bits.
    auto code = static_cast<unsigned long>(static_cast<std::uint32_t>(m_code));
    CString text;
    if (code >= 0x80040201ul && code <= 0x8004FFFFul)
        text.Format("IDispatch error #%d", static_cast<int>(code - 0x80040200ul));
    else
        text.Format("Unknown error 0x%0lX", code);
    return text;
}

_com_error vq::db::LostConnectionError() {
    return _com_error(adErrNoConnection,
                      "The connection to the database was lost and could not be opened again.", "08003");
}

namespace {
// The state of a refusal of this layer's own; no driver or server gives it.
constexpr const char* kRefusedState = "VQ000";
} // namespace

_com_error vq::db::RefusedBeforeOpening(const CString& why) {
    return _com_error(E_FAIL, why, kRefusedState);
}

bool vq::db::IsRefusedBeforeOpening(const _com_error& e) {
    return e.Source() == kRefusedState;
}
