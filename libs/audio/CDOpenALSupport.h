#pragma once
// Decoding sound files into PCM that OpenAL takes.
//
// Each reader answers a malloc'd buffer the caller frees, or null, and fills
// the size in bytes, the OpenAL format (AL_FORMAT_MONO8 .. AL_FORMAT_STEREO16)
// and the frequency in hertz.
#include <AL/al.h>

#include <string>

// ".wav" files and files without extension go to the plain reader, others to
// the converting reader.
void* cdReadSoundFile(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate);
// Little-endian linear PCM of 8 or 16 bits, one or two channels; anything else
// is refused. 8-bit data comes out unsigned, as OpenAL wants it.
void* cdReadPcmFile(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate);
// Any readable file of one or two channels, converted to 16-bit PCM at its own rate.
void* cdReadConvertedFile(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                          ALsizei* outSampleRate);
// Sets the mixer's output rate where the OpenAL has such an extension; a no-op otherwise.
void cdSetMixerOutputRate(double sampleRate);
