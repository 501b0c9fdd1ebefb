// Nothing of its own: the target built from it holds the precompiled headers the tests of
// widgets share.
