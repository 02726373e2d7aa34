#include "framework/core/uLogger.h"
