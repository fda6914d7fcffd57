#include "platform/gdi/uemf_library.h"

#include "platform/os/shared_library.h"

namespace pvx {

namespace {

TUemfLibrary Load() {
  const TSharedLibrary library("libuemf.so.0");
  TUemfLibrary uemf;
  library.Bind("colorref3_set", uemf.colorref3_set);
  library.Bind("point32_set", uemf.point32_set);
  library.Bind("rectl_set", uemf.rectl_set);
  library.Bind("sizel_set", uemf.sizel_set);
  library.Bind("logbrush_set", uemf.logbrush_set);
  library.Bind("extlogpen_set", uemf.extlogpen_set);
  library.Bind("U_EMRHEADER_set", uemf.U_EMRHEADER_set);
  library.Bind("U_EMRSETMAPMODE_set", uemf.U_EMRSETMAPMODE_set);
  library.Bind("U_EMRSETPOLYFILLMODE_set", uemf.U_EMRSETPOLYFILLMODE_set);
  library.Bind("U_EMRSETMITERLIMIT_set", uemf.U_EMRSETMITERLIMIT_set);
  library.Bind("U_EMRSELECTOBJECT_set", uemf.U_EMRSELECTOBJECT_set);
  library.Bind("U_EMREXTCREATEPEN_set", uemf.U_EMREXTCREATEPEN_set);
  library.Bind("U_EMRCREATEBRUSHINDIRECT_set", uemf.U_EMRCREATEBRUSHINDIRECT_set);
  library.Bind("U_EMRDELETEOBJECT_set", uemf.U_EMRDELETEOBJECT_set);
  library.Bind("U_EMRBEGINPATH_set", uemf.U_EMRBEGINPATH_set);
  library.Bind("U_EMRENDPATH_set", uemf.U_EMRENDPATH_set);
  library.Bind("U_EMRCLOSEFIGURE_set", uemf.U_EMRCLOSEFIGURE_set);
  library.Bind("U_EMRMOVETOEX_set", uemf.U_EMRMOVETOEX_set);
  library.Bind("U_EMRLINETO_set", uemf.U_EMRLINETO_set);
  library.Bind("U_EMRPOLYBEZIERTO_set", uemf.U_EMRPOLYBEZIERTO_set);
  library.Bind("U_EMRFILLPATH_set", uemf.U_EMRFILLPATH_set);
  library.Bind("U_EMRSTROKEPATH_set", uemf.U_EMRSTROKEPATH_set);
  library.Bind("U_EMRSTROKEANDFILLPATH_set", uemf.U_EMRSTROKEANDFILLPATH_set);
  library.Bind("U_EMRSELECTCLIPPATH_set", uemf.U_EMRSELECTCLIPPATH_set);
  library.Bind("U_EMRSAVEDC_set", uemf.U_EMRSAVEDC_set);
  library.Bind("U_EMRRESTOREDC_set", uemf.U_EMRRESTOREDC_set);
  library.Bind("U_EMRSTRETCHDIBITS_set", uemf.U_EMRSTRETCHDIBITS_set);
  library.Bind("U_EMRCOMMENT_set", uemf.U_EMRCOMMENT_set);
  library.Bind("U_DPO_free", uemf.U_DPO_free);
  library.Bind("U_PATH_closepath", uemf.U_PATH_closepath);
  library.Bind("U_PATH_create", uemf.U_PATH_create);
  library.Bind("U_PATH_lineto", uemf.U_PATH_lineto);
  library.Bind("U_PATH_moveto", uemf.U_PATH_moveto);
  library.Bind("U_PATH_polybezierto", uemf.U_PATH_polybezierto);
  library.Bind("U_PMF_4NUM_set", uemf.U_PMF_4NUM_set);
  library.Bind("U_PMF_ARGBN_set", uemf.U_PMF_ARGBN_set);
  library.Bind("U_PMF_ARGBOBJ_set", uemf.U_PMF_ARGBOBJ_set);
  library.Bind("U_PMF_ARGB_set", uemf.U_PMF_ARGB_set);
  library.Bind("U_PMF_BITMAP_set", uemf.U_PMF_BITMAP_set);
  library.Bind("U_PMF_BLENDCOLORS_set", uemf.U_PMF_BLENDCOLORS_set);
  library.Bind("U_PMF_BRUSH_set", uemf.U_PMF_BRUSH_set);
  library.Bind("U_PMF_COMPRESSEDIMAGE_set", uemf.U_PMF_COMPRESSEDIMAGE_set);
  library.Bind("U_PMF_DASHEDLINEDATA_set", uemf.U_PMF_DASHEDLINEDATA_set);
  library.Bind("U_PMF_GRAPHICSVERSION_set", uemf.U_PMF_GRAPHICSVERSION_set);
  library.Bind("U_PMF_IMAGEATTRIBUTES_set", uemf.U_PMF_IMAGEATTRIBUTES_set);
  library.Bind("U_PMF_IMAGE_set", uemf.U_PMF_IMAGE_set);
  library.Bind("U_PMF_LINEARGRADIENTBRUSHDATA_set", uemf.U_PMF_LINEARGRADIENTBRUSHDATA_set);
  library.Bind("U_PMF_LINEARGRADIENTBRUSHOPTIONALDATA_set", uemf.U_PMF_LINEARGRADIENTBRUSHOPTIONALDATA_set);
  library.Bind("U_PMF_PATH_set2", uemf.U_PMF_PATH_set2);
  library.Bind("U_PMF_PENDATA_set", uemf.U_PMF_PENDATA_set);
  library.Bind("U_PMF_PENOPTIONALDATA_set", uemf.U_PMF_PENOPTIONALDATA_set);
  library.Bind("U_PMF_PEN_set", uemf.U_PMF_PEN_set);
  library.Bind("U_PMF_POINTF_set", uemf.U_PMF_POINTF_set);
  library.Bind("U_PMF_RECTF4_set", uemf.U_PMF_RECTF4_set);
  library.Bind("U_PMF_SOLIDBRUSHDATA_set", uemf.U_PMF_SOLIDBRUSHDATA_set);
  library.Bind("U_PMF_TRANSFORMMATRIX_set", uemf.U_PMF_TRANSFORMMATRIX_set);
  library.Bind("U_PMR_CLEAR_set", uemf.U_PMR_CLEAR_set);
  library.Bind("U_PMR_DRAWIMAGEPOINTS_set", uemf.U_PMR_DRAWIMAGEPOINTS_set);
  library.Bind("U_PMR_DRAWPATH_set", uemf.U_PMR_DRAWPATH_set);
  library.Bind("U_PMR_ENDOFFILE_set", uemf.U_PMR_ENDOFFILE_set);
  library.Bind("U_PMR_FILLPATH_set", uemf.U_PMR_FILLPATH_set);
  library.Bind("U_PMR_HEADER_set", uemf.U_PMR_HEADER_set);
  library.Bind("U_PMR_OBJECT_PO_set", uemf.U_PMR_OBJECT_PO_set);
  library.Bind("U_PMR_RESETCLIP_set", uemf.U_PMR_RESETCLIP_set);
  library.Bind("U_PMR_SETANTIALIASMODE_set", uemf.U_PMR_SETANTIALIASMODE_set);
  library.Bind("U_PMR_SETCLIPPATH_set", uemf.U_PMR_SETCLIPPATH_set);
  library.Bind("U_PMR_SETINTERPOLATIONMODE_set", uemf.U_PMR_SETINTERPOLATIONMODE_set);
  library.Bind("U_PMR_SETPAGETRANSFORM_set", uemf.U_PMR_SETPAGETRANSFORM_set);
  library.Bind("U_PMR_SETPIXELOFFSETMODE_set", uemf.U_PMR_SETPIXELOFFSETMODE_set);
  library.Bind("U_PO_free", uemf.U_PO_free);
  library.Bind("U_PAIRF_set", uemf.U_PAIRF_set);
  library.Bind("U_PEN_set", uemf.U_PEN_set);
  library.Bind("U_WLOGBRUSH_set", uemf.U_WLOGBRUSH_set);
  library.Bind("U_WMRCREATEBRUSHINDIRECT_set", uemf.U_WMRCREATEBRUSHINDIRECT_set);
  library.Bind("U_WMRCREATEPENINDIRECT_set", uemf.U_WMRCREATEPENINDIRECT_set);
  library.Bind("U_WMRDELETEOBJECT_set", uemf.U_WMRDELETEOBJECT_set);
  library.Bind("U_WMREOF_set", uemf.U_WMREOF_set);
  library.Bind("U_WMRHEADER_set", uemf.U_WMRHEADER_set);
  library.Bind("U_WMRPOLYLINE_set", uemf.U_WMRPOLYLINE_set);
  library.Bind("U_WMRPOLYPOLYGON_set", uemf.U_WMRPOLYPOLYGON_set);
  library.Bind("U_WMRSELECTOBJECT_set", uemf.U_WMRSELECTOBJECT_set);
  library.Bind("U_WMRSETPOLYFILLMODE_set", uemf.U_WMRSETPOLYFILLMODE_set);
  library.Bind("U_WMRSETWINDOWEXT_set", uemf.U_WMRSETWINDOWEXT_set);
  library.Bind("U_WMRSETWINDOWORG_set", uemf.U_WMRSETWINDOWORG_set);
  library.Bind("U_WMRSTRETCHDIB_set", uemf.U_WMRSTRETCHDIB_set);
  library.Bind("point16_set", uemf.point16_set);
  return uemf;
}

}  // namespace

const TUemfLibrary& UemfLibrary() {
  // A failed load throws out of the initialiser, so the next call tries again.
  static const TUemfLibrary uemf = Load();
  return uemf;
}

}  // namespace pvx
