#pragma once
#include "model/Print.h"
