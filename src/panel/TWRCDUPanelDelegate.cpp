/*
 * Defines each delegate operation as a function-local static. It is built on first call and
 * returned by reference, so all callers share one object per name.
 */
#include "panel/TWRCDUPanelDelegate.h"

namespace TWRCDUPanelDelegate {

const TWDelegateOperation &fmcButtonPressed()
{
    static const TWDelegateOperation operation("fmcButtonPressed");
    return operation;
}

const TWDelegateOperation &resetFMC()
{
    static const TWDelegateOperation operation("resetFMC");
    return operation;
}

const TWDelegateOperation &selectTarget()
{
    static const TWDelegateOperation operation("selectTarget");
    return operation;
}

const TWTypedDelegateOperation<bool(const sockaddr_in *)> &isActiveTarget()
{
    // A typed operation wraps a plain operation, which all() reaches through operation(), so one
    // list holds both kinds.
    static const TWTypedDelegateOperation<bool(const sockaddr_in *)> operation("isActiveTarget");
    return operation;
}

const TWTypedDelegateOperation<void(uint32_t)> &skyPluginVersionCheck()
{
    static const TWTypedDelegateOperation<void(uint32_t)> operation("skyPluginVersionCheck");
    return operation;
}

const TWTypedDelegateOperation<void()> &fmcTypeHasChanged()
{
    static const TWTypedDelegateOperation<void()> operation("fmcTypeHasChanged");
    return operation;
}

QList<const TWDelegateOperation *> all()
{
    // Six entries, one per operation declared in the header; an operation left out here would
    // escape a check made over all().
    return {
        &fmcButtonPressed(),
        &resetFMC(),
        &selectTarget(),
        &isActiveTarget().operation(),
        &skyPluginVersionCheck().operation(),
        &fmcTypeHasChanged().operation(),
    };
}

} // namespace TWRCDUPanelDelegate
