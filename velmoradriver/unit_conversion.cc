/*
 * Divides by 2.54, so 5.08 centimetres become 2 inches.
 */
#include "velmoradriver/unit_conversion.h"

double ConvertCentimetersToInches(double centimeters) { return centimeters / 2.54; }
