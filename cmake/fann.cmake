# FANN, the peer library that the benchmarks time against and the tests
# convert networks with (Debian: libfann-dev, which scripts/install_deps.sh
# installs): its float build, floatfann, whose fann_type is float as our
# weights are. Defines the imported target talvo_fann; include it from any
# directory that needs it.
include_guard(GLOBAL)
find_path(FANN_INCLUDE_DIR floatfann.h REQUIRED)
find_library(FANN_LIBRARY NAMES floatfann REQUIRED)

add_library(talvo_fann UNKNOWN IMPORTED GLOBAL)
set_target_properties(talvo_fann PROPERTIES
  IMPORTED_LOCATION ${FANN_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${FANN_INCLUDE_DIR})
