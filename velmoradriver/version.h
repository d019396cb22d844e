#ifndef VELMORADRIVER_VERSION_H_
#define VELMORADRIVER_VERSION_H_

inline constexpr char kVelmoraDriverName[] = "VelmoraDriver";
// A dotted version number followed by the build identifier in parentheses.
// The major number is the browser major version this driver supports.
inline constexpr char kVelmoraDriverVersion[] = "94.0.1.0 (velmora-dev)";

#endif  // VELMORADRIVER_VERSION_H_
