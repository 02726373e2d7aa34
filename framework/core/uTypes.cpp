#include "framework/core/uTypes.h"
