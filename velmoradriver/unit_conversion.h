#ifndef VELMORADRIVER_UNIT_CONVERSION_H_
#define VELMORADRIVER_UNIT_CONVERSION_H_

// Print sizes: clients give centimetres, the browser takes inches.
double ConvertCentimetersToInches(double centimeters);

#endif  // VELMORADRIVER_UNIT_CONVERSION_H_
