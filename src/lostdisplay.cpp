#include "lostdisplay.h"
void InstallLostDisplayHandler() {}
