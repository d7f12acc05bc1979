// Like PositionTextureColor, but fragments at or below half opacity are dropped,
// so cut-out sprites can be drawn without sorting.
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

uniform sampler2D u_texture;

const float kAlphaThreshold = 0.5;

void main()
{
    vec4 texColor = texture2D(u_texture, v_texCoord);
    if (texColor.a <= kAlphaThreshold)
        discard;
    gl_FragColor = v_fragmentColor * texColor;
}
