// The one source of a layer check module (cmake/CorvantisTargets.cmake): the module
// holds the layer's own objects, linked in whole, and nothing else of ours.
