#include "pcap/version.hpp"
