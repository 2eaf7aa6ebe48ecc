// Parses a recorded multipart body with busboy (strict) and prints, as
// JSON, its fields and files: field name, file name and the file's bytes
// in base64. Exits 1 on a parse error.
const fs = require('fs');
const busboy = require('busboy');

const [bodyPath, contentType] = process.argv.slice(2);
const parts = { fields: [], files: [] };
const parser = busboy({ headers: { 'content-type': contentType } });
parser.on('field', (name, value) => parts.fields.push([name, value]));
parser.on('file', (name, stream, info) => {
  const chunks = [];
  stream.on('data', (chunk) => chunks.push(chunk));
  stream.on('end', () => parts.files.push([name, info.filename, Buffer.concat(chunks).toString('base64')]));
});
parser.on('close', () => console.log(JSON.stringify(parts)));
parser.on('error', (error) => {
  console.log('error: ' + error.message);
  process.exit(1);
});
parser.end(fs.readFileSync(bodyPath));
