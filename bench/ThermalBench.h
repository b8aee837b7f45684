/*
 * Declares the thermal benchmark that main runs when asked for "thermal".
 */
#pragma once

namespace bench {
void runThermal();
}
