#pragma once

#include "terminal/linux_terminal.hpp"
