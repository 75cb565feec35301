#include "std_app/options_seam.h"

OptionsSeam optionsSeam;
