/*
 * Supplies the gateway's USB vendor ID from the build-time macro VRNCLI_USB_VENDOR_ID.
 */
#include "vrncli/discovery.h"

namespace vrncli {

std::string_view GatewayVendorId() { return VRNCLI_USB_VENDOR_ID; }

}  // namespace vrncli
