# Sourced by scripts/run and scripts/test: the one build folder they share and
# the settings both configure it with. Keeping them identical means that
# building the tests after the program (or the other way round) compiles only
# what is new and never the whole program again.
build_dir=build
build_settings=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_WARNINGS_AS_ERRORS=ON)
