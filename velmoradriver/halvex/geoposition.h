#ifndef VELMORADRIVER_HALVEX_GEOPOSITION_H_
#define VELMORADRIVER_HALVEX_GEOPOSITION_H_

// A place on Earth that the browser is told it stands at.
struct Geoposition {
  double latitude = 0;
  double longitude = 0;
  double accuracy = 0;
};

#endif  // VELMORADRIVER_HALVEX_GEOPOSITION_H_
