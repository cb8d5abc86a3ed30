# Sources compiled on their own in a unity build, should their file-local
# helpers ever share names with those of another source of the library.
set(BRELVO_UNITY_ALONE
)
