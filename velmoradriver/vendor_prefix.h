#ifndef VELMORADRIVER_VENDOR_PREFIX_H_
#define VELMORADRIVER_VENDOR_PREFIX_H_

// The prefix of the browser vendor's own command paths and capability keys.
inline constexpr char kVendorPrefix[] = "tesk";

#endif  // VELMORADRIVER_VENDOR_PREFIX_H_
