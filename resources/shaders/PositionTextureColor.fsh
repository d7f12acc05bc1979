// Texel tinted by the vertex colour.
precision lowp float;

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

uniform sampler2D u_texture;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord);
}
