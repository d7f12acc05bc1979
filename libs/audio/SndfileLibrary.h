#pragma once
// libsndfile is opened on the first sound file read, not at process start: it
// brings the codecs' libraries (FLAC, Vorbis, Opus, MP3) and a sound server's
// client, which the first frame does not need. The libsndfile functions the
// audio engine calls are defined in SndfileLibrary.cpp as forwarders into the
// library opened then; code keeps including <sndfile.h> and calling them as
// usual. A function not forwarded there links the library at start-up again.
