#ifndef VELMORADRIVER_VERSION_H_
#define VELMORADRIVER_VERSION_H_

inline constexpr char kVelmoraDriverName[] = "VelmoraDriver";
// A dotted version number followed by the build identifier in parentheses.
inline constexpr char kVelmoraDriverVersion[] = "0.1.0 (development)";

#endif  // VELMORADRIVER_VERSION_H_
