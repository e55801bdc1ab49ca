// The VST3 SDK's interface definitions (IIDs and the reference-counting
// helpers) that a host needs, compiled from the copy Debian's JUCE carries.
#include <pluginterfaces/base/coreiids.cpp>
#include <pluginterfaces/base/funknown.cpp>
#include <public.sdk/source/common/memorystream.cpp>
#include <public.sdk/source/vst/vstinitiids.cpp>
