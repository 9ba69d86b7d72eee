// Prints what LibreDWG (its WebAssembly build, @mlightcad/libredwg-web) reads from one DWG file,
// for comparing the project's DWG reader with an independent one:
//   {"ok":true,"version":"...","entities":{"LINE":26,...},"layers":21}
//   {"ok":false,"error":"..."}   when it cannot read or convert the file
// Usage: node dwg_census.mjs FILE   (one file per process: the module keeps state between files)
import { readFileSync } from 'node:fs';
import { Dwg_File_Type, LibreDwg } from '@mlightcad/libredwg-web';

const file = process.argv[2];
const out = (o) => process.stdout.write(JSON.stringify(o) + '\n');
try {
  const lib = await LibreDwg.create();
  const bytes = readFileSync(file);
  const data = lib.dwg_read_data(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length), Dwg_File_Type.DWG);
  if (data === undefined) {
    out({ ok: false, error: 'read failed' });
  } else {
    const db = lib.convert(data);
    const entities = {};
    for (const e of db.entities) entities[e.type] = (entities[e.type] || 0) + 1;
    const layers = db.tables && db.tables.LAYER ? db.tables.LAYER.entries.length : 0;
    out({ ok: true, entities, layers });
    lib.dwg_free(data);
  }
} catch (e) {
  out({ ok: false, error: String(e) });
}
