// The bunnymark workload drawn by one lk.GLNode: every frame its draw
// moves the bunnies (the workload's motion, single precision through a
// Float32Array), writes the four rotated corners of each into one
// Float32Array and draws them all with one drawElements, as the raw GLES2
// loop does. bmBunnies(n, size) and bmTexture(size) hand over the
// workload's start and texture.
var GL = {
    VERTEX_SHADER: 0x8B31, FRAGMENT_SHADER: 0x8B30, ARRAY_BUFFER: 0x8892, ELEMENT_ARRAY_BUFFER: 0x8893,
    STATIC_DRAW: 0x88E4, STREAM_DRAW: 0x88E0, FLOAT: 0x1406, UNSIGNED_BYTE: 0x1401, UNSIGNED_SHORT: 0x1403,
    TRIANGLES: 4, TEXTURE_2D: 0x0DE1, TEXTURE0: 0x84C0, RGBA: 0x1908, NEAREST: 0x2600,
    TEXTURE_MIN_FILTER: 0x2801, TEXTURE_MAG_FILTER: 0x2800, TEXTURE_WRAP_S: 0x2802, TEXTURE_WRAP_T: 0x2803,
    CLAMP_TO_EDGE: 0x812F, BLEND: 0x0BE2, SRC_ALPHA: 0x0302, ONE_MINUS_SRC_ALPHA: 0x0303
};

var bunnyVertexShader =
    'attribute vec2 a_pos; attribute vec2 a_uv; attribute vec4 a_col;\n' +
    'uniform vec2 u_scale;\n' +
    'varying vec2 v_uv; varying vec4 v_col;\n' +
    'void main() {\n' +
    '  v_uv = a_uv; v_col = a_col;\n' +
    '  gl_Position = vec4(a_pos.x * u_scale.x - 1.0, 1.0 - a_pos.y * u_scale.y, 0.0, 1.0);\n' +
    '}\n';
var bunnyFragmentShader =
    'precision mediump float;\n' +
    'uniform sampler2D u_tex;\n' +
    'varying vec2 v_uv; varying vec4 v_col;\n' +
    'void main() { gl_FragColor = texture2D(u_tex, v_uv) * v_col; }\n';

function bunnyProgram() {
    var program = gl._createProgram();
    [[GL.VERTEX_SHADER, bunnyVertexShader], [GL.FRAGMENT_SHADER, bunnyFragmentShader]].forEach(function (part) {
        var shader = gl._createShader(part[0]);
        gl._shaderSource(shader, part[1]);
        gl._compileShader(shader);
        gl._attachShader(program, shader);
    });
    gl._bindAttribLocation(program, 0, 'a_pos');
    gl._bindAttribLocation(program, 1, 'a_uv');
    gl._bindAttribLocation(program, 2, 'a_col');
    gl._linkProgram(program);
    return program;
}

function makeBunnyNode(n, size) {
    var W = 960, H = 640, TWO_PI = Math.fround(2 * Math.PI);
    var program = bunnyProgram();
    gl._useProgram(program);
    gl.uniform2f(gl._getUniformLocation(program, 'u_scale'), 2 / W, 2 / H);
    gl.uniform1i(gl._getUniformLocation(program, 'u_tex'), 0);

    var texture = gl._createTexture();
    gl._bindTexture(GL.TEXTURE_2D, texture);
    gl.texParameteri(GL.TEXTURE_2D, GL.TEXTURE_MIN_FILTER, GL.NEAREST);
    gl.texParameteri(GL.TEXTURE_2D, GL.TEXTURE_MAG_FILTER, GL.NEAREST);
    gl.texParameteri(GL.TEXTURE_2D, GL.TEXTURE_WRAP_S, GL.CLAMP_TO_EDGE);
    gl.texParameteri(GL.TEXTURE_2D, GL.TEXTURE_WRAP_T, GL.CLAMP_TO_EDGE);
    gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, size, size, 0, GL.RGBA, GL.UNSIGNED_BYTE, bmTexture(size));

    var indices = new Uint16Array(n * 6);
    for (var i = 0; i < n; i++) {
        var b = i * 4, q = i * 6;
        indices[q] = b; indices[q + 1] = b + 1; indices[q + 2] = b + 2;
        indices[q + 3] = b; indices[q + 4] = b + 2; indices[q + 5] = b + 3;
    }
    var indexBuffer = gl._createBuffer();
    gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, indexBuffer);
    gl.bufferData(GL.ELEMENT_ARRAY_BUFFER, indices, GL.STATIC_DRAW);
    var vertexBuffer = gl._createBuffer();

    // x, y, vx, vy, angle, spin per bunny; x, y, u, v per corner.
    var state = bmBunnies(n, size);
    var vertices = new Float32Array(n * 16);
    for (var k = 0; k < n; k++) {
        var v = k * 16;
        vertices[v + 6] = 1; vertices[v + 10] = 1; vertices[v + 11] = 1; vertices[v + 15] = 1;
    }
    var lo = Math.fround(size * 0.5), hx = Math.fround(W - size * 0.5), hy = Math.fround(H - size * 0.5);
    var half = size * 0.5;

    function move() {
        for (var i = 0, s = 0; i < n; i++, s += 6) {
            state[s] += state[s + 2];
            if (state[s] < lo) { state[s] = lo; state[s + 2] = -state[s + 2]; }
            else if (state[s] > hx) { state[s] = hx; state[s + 2] = -state[s + 2]; }
            state[s + 1] += state[s + 3];
            if (state[s + 1] < lo) { state[s + 1] = lo; state[s + 3] = -state[s + 3]; }
            else if (state[s + 1] > hy) { state[s + 1] = hy; state[s + 3] = -state[s + 3]; }
            state[s + 4] += state[s + 5];
            if (state[s + 4] >= TWO_PI) state[s + 4] -= TWO_PI;
        }
    }

    function corners() {
        for (var i = 0, s = 0, v = 0; i < n; i++, s += 6, v += 16) {
            var c = Math.cos(state[s + 4]) * half, sn = Math.sin(state[s + 4]) * half;
            var x = state[s], y = state[s + 1];
            vertices[v] = x - c + sn; vertices[v + 1] = y - sn - c;
            vertices[v + 4] = x + c + sn; vertices[v + 5] = y + sn - c;
            vertices[v + 8] = x + c - sn; vertices[v + 9] = y + sn + c;
            vertices[v + 12] = x - c - sn; vertices[v + 13] = y - sn + c;
        }
    }

    var node = new lk.GLNode();
    node.draw = function () {
        move();
        corners();
        gl._useProgram(program);
        gl.activeTexture(GL.TEXTURE0);
        gl._bindTexture(GL.TEXTURE_2D, texture);
        gl.enable(GL.BLEND);
        gl.blendFunc(GL.SRC_ALPHA, GL.ONE_MINUS_SRC_ALPHA);
        gl._bindBuffer(GL.ARRAY_BUFFER, vertexBuffer);
        gl.bufferData(GL.ARRAY_BUFFER, vertices, GL.STREAM_DRAW);
        gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, indexBuffer);
        gl.enableVertexAttribArray(0);
        gl.enableVertexAttribArray(1);
        gl.vertexAttribPointer(0, 2, GL.FLOAT, false, 16, 0);
        gl.vertexAttribPointer(1, 2, GL.FLOAT, false, 16, 8);
        gl.vertexAttrib4f(2, 1, 1, 1, 1);
        gl.drawElements(GL.TRIANGLES, n * 6, GL.UNSIGNED_SHORT, 0);
    };
    // The sum of the final positions, as every peer reports it.
    node.checksum = function () {
        var sum = 0;
        for (var i = 0; i < n; i++) sum += state[i * 6] + state[i * 6 + 1];
        return sum;
    };
    return node;
}
