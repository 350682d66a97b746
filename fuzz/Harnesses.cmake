# The fuzz harnesses (fuzz/<name>.cpp) and what each links, for the libFuzzer build (fuzz/) and the
# corpus replay of every test build (tests/fuzz/). The collision harnesses need only the collision
# subsystem, so an unfinished dynamics file cannot keep them from building.
set(KT_FUZZ_COLLISION_HARNESSES fuzz_polygon fuzz_manifold fuzz_distance fuzz_toi fuzz_raycast
    fuzz_tree)
set(KT_FUZZ_COLLISION_LIBS kinetra_foundation kinetra_collision)
set(KT_FUZZ_WORLD_HARNESSES fuzz_world fuzz_snapshot)
set(KT_FUZZ_WORLD_LIBS kinetra)
